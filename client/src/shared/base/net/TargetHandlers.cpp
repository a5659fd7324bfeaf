#include "net/TargetHandlers.h"

void SendTargetCancel() {}
