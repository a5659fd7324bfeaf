// The program takes no arguments; everything starts from WinMain.
#include "core/WinMain.h"

int main() { return WinMain(0, 0, "", 1); }
