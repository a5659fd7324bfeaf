#include "net/TargetHandlers.h"

LastTarget g_lastTarget;

void SendTargetCancel() {}
