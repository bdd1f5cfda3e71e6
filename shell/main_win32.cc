// Quillon: puts an image onto a forum's picture store and hands back its address.
#include "shell/program_win32.h"

int main() { quillon::run_program(); }
