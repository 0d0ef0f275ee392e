#pragma once

namespace kilvar {

// Qt WebEngine makes one OpenGL context for every window to share while the application object is
// built, as soon as its library is linked in. That loads the OpenGL driver at start (Mesa's software
// renderer with LLVM: about 50 MB resident) although the map view is made only at the first Map
// It. The program registers the shared context at start, which Qt WebEngine then leaves alone, and
// makes it for real before the first web view.

// Call before the QApplication is made.
void deferMapGraphics();
// Call before a web view is made: the shared context is made once, as Qt WebEngine would make it.
void prepareMapGraphics();

}  // namespace kilvar
