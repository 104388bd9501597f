// The small program that the updater tests offer as the new version.
#include <cstdio>

int main() {
  std::puts("korvane update payload");
  return 0;
}
