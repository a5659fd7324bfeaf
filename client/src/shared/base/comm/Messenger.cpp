#include "comm/Messenger.h"

void Messenger::ClearMessages() {}
void Messenger::ClearAddresses() {}
