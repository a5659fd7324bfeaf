#pragma once
// Target requests from the server and their answers.

void SendTargetCancel();
