#pragma once
// The rows of both windows' unsaved-changes tests: closing the window, or opening
// another case, with inputs changed since the case was opened, answered 保存, 不保存
// or 取消. `goesOn`: the window closed or the other case opened; `saved`: the case
// file holds the changed inputs afterwards.

#include <QTest>

#include "common/message_box.h"

namespace common::testing {

inline void addUnsavedChoiceRows()
{
    using common::UnsavedChoice;
    QTest::addColumn<bool>("closing");  // else opening another case
    QTest::addColumn<UnsavedChoice>("choice");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saved");
    QTest::newRow("close, 保存") << true << UnsavedChoice::Save << true << true;
    QTest::newRow("close, 不保存") << true << UnsavedChoice::Discard << true << false;
    QTest::newRow("close, 取消") << true << UnsavedChoice::Cancel << false << false;
    QTest::newRow("open, 保存") << false << UnsavedChoice::Save << true << true;
    QTest::newRow("open, 不保存") << false << UnsavedChoice::Discard << true << false;
    QTest::newRow("open, 取消") << false << UnsavedChoice::Cancel << false << false;
}

}  // namespace common::testing
