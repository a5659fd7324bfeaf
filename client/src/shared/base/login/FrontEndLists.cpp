#include "login/FrontEndLists.h"

void FreeFrontEndLists() {}
