#pragma once
// The 49 skill names of the skills data file.

void LoadSkillNames();
