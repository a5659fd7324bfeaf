#pragma once
// The messenger's stores of message headers and addresses from the game-master service. The service
// connection is never opened (the own messenger number stays -1), so the stores stay empty; log-out
// clears them all the same.

class Messenger {
public:
    static void ClearMessages();
    static void ClearAddresses();
};
