#pragma once
// The login screens' shard list and character list.

void FreeFrontEndLists();
