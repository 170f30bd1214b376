// "範囲を保存": the catalog as a tree of check boxes (categories, books,
// volumes) and a name, to save several branches as one search scope. The
// form keeps and applies the scope (searchscope.h); this dialog only reads
// the reader's choice.
#pragma once

#include <vector>

#include <QDialog>

#include "views/searchscope.h"

class CCatalog;
class QDialogButtonBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CScopeDialog : public QDialog {
  Q_OBJECT

 public:
  // checked: the records whose boxes start checked (the current range).
  CScopeDialog(const CCatalog& catalog, const std::vector<int>& checked,
               QWidget* parent = nullptr);

  // The name typed and the checked branches in catalog order; a branch
  // under a checked one is left out (its pages are in already).
  SearchScope Scope() const;
  QLineEdit* NameField() const { return name_; }
  QTreeWidget* Tree() const { return tree_; }
  // The tree item of a catalog record, or null.
  QTreeWidgetItem* Item(int record) const;

 private:
  // OK needs a name (no tab or line break) and a checked branch.
  void UpdateOk();

  QLineEdit* name_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  std::vector<QTreeWidgetItem*> items_;  // by catalog record index
};
