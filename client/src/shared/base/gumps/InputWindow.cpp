#include "gumps/InputWindow.h"

CInputWindow* g_pInputWindow = nullptr;

bool CInputWindow::OnKeyDown(int, long) { return false; }
void CInputWindow::OnChar(int) {}
void CInputWindow::SendPromptReply(std::u16string_view) {}
void CInputWindow::ClearPendingInput() {}
void CInputWindow::Redraw() {}
