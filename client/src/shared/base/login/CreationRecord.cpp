/*
 * Defines the global g_creationRecord, with no initial values given here.
 */
#include "login/CreationRecord.h"

CreationRecord g_creationRecord;
