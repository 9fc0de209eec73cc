#pragma once
// Whether the program has a screen a person looks at: not the off-screen or minimal
// platform (a server, a headless till), and a graphical application at all.
bool HasScreen();
