// COpenedCollection: the collection the application has open (a plain
// collection, or a library of several read as one) and the reader's state
// on it. The application opens it once, at start-up or by 開く…, and hands
// the state (and through it the collection) to the frame and its left form;
// no window opens an index of its own.
//
// It is a QObject so that a frame retired by 開く… can own it: the frame
// goes once control is back in the event loop, and its windows are
// destroyed before the collection they show.
#pragma once

#include <QObject>

#include "collection/library.h"
#include "views/readerstate.h"

class COpenedCollection : public QObject {
 public:
  COpenedCollection() = default;

  Library& Data() { return library_; }
  CReaderState& State() { return state_; }

 private:
  Library library_;
  CReaderState state_{library_};
};
