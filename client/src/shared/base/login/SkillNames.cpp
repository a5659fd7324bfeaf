#include "login/SkillNames.h"

void LoadSkillNames() {}
