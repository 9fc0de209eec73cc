#pragma once
// The check that the designer keeps a layout: the layout opened in a design document
// and saved is, read by a plain XML reader (not the engine's), the same tree as the
// original: elements in order, attributes by name, text.
//
// FrxWatchLayoutsRead() makes a test program check every layout its tests read
// through the engine, when the program ends.
#include <QByteArray>
#include <QStringList>

// What differs between the two XML trees, one line each; {"not XML"} when either is not.
QStringList FrxXmlDifferences(const QByteArray& before, const QByteArray& after);
// Registers the watch once per program; returns true so that it can initialise a static.
bool FrxWatchLayoutsRead();
