// COpenedCollection: the collection the application has open and the
// reader's state on it. The application opens the collection once, at
// start-up or by 開く…, and hands the state (and through it the collection)
// to the frame and its left form; no window opens an index of its own.
//
// It is a QObject so that a frame retired by 開く… can own it: the frame
// goes once control is back in the event loop, and its windows are
// destroyed before the collection they show.
#pragma once

#include <QObject>

#include "collection/collection.h"
#include "views/readerstate.h"

class COpenedCollection : public QObject {
 public:
  COpenedCollection() = default;

  Collection& Data() { return collection_; }
  CReaderState& State() { return state_; }

 private:
  Collection collection_;
  CReaderState state_{collection_};
};
