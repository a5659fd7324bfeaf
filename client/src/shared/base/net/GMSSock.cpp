#include "net/GMSSock.h"

CGMSSock* g_pGMSSock = nullptr;
int OwnMessengerNumber = -1;

void CGMSSock::SelectPoll() {}
