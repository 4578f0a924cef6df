/*
 * Opens its own connection, lists the root window's direct children and collects their UTF-8
 * titles in the order XQueryTree gives them. Windows without such a title add nothing, so the
 * result can be shorter than the list of windows.
 */
#include "tests/support/x11_titles.h"

#include <X11/Xlib.h>

std::vector<std::string> WindowTitles(const std::string& display) {
  std::vector<std::string> titles;
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return titles;
  const Atom name = XInternAtom(x, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* value = nullptr;
      // The length counts 32-bit units, so 1024 reads at most 4096 bytes of a title.
      if (XGetWindowProperty(x, children[i], name, 0, 1024, False, utf8, &type, &format, &items,
                             &after, &value) == Success &&
          value) {
        // Built from the item count, so a zero byte inside a title does not cut it short.
        titles.emplace_back(reinterpret_cast<const char*>(value), items);
        XFree(value);
      }
    }
    XFree(children);
  }
  XCloseDisplay(x);
  return titles;
}
