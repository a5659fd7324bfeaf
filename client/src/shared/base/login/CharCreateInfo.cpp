/*
 * Defines the global g_creationRecord, all zero except startCity, 0xFF.
 */
#include "login/CharCreateInfo.h"

CharCreateInfo g_creationRecord;
