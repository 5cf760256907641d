/*
 * Runs the main menu, then ends the program with status 0.
 */
#include "console/menus.h"

int main() {
  run_main_menu();
  return 0;
}
