#include "net/GMSSock.h"

CGMSSock* g_pGMSSock = nullptr;

void CGMSSock::SelectPoll() {}
