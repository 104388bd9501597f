/*
 * Looks up the key-sending function first and connects to the display only if that worked, so one
 * null check covers a missing library, symbol or server.
 */
#include "tests/app/window_x11/ServerKeys.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

bool PressOnServer(const std::vector<std::string>& Keys) {
  using TFakeKey = int (*)(Display*, unsigned int, int, unsigned long);
  void* XTest = dlopen("libXtst.so.6", RTLD_NOW);
  const auto Fake = XTest ? reinterpret_cast<TFakeKey>(dlsym(XTest, "XTestFakeKeyEvent")) : nullptr;
  Display* D = Fake ? XOpenDisplay(nullptr) : nullptr;
  if (!D) return false;
  std::vector<unsigned int> Codes;
  for (const std::string& K : Keys) Codes.push_back(XKeysymToKeycode(D, XStringToKeysym(K.c_str())));
  for (const unsigned int C : Codes) Fake(D, C, True, 0);
  for (auto C = Codes.rbegin(); C != Codes.rend(); ++C) Fake(D, *C, False, 0);
  // Waits until the server has handled the queued events, so they are through before true is
  // returned.
  XSync(D, False);
  XCloseDisplay(D);
  return true;
}
