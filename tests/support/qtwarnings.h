#pragma once

#include <QRegularExpression>
#include <QTest>

namespace trovix::test {

// Every Qt warning during the test function fails it; call it in init() of a widget
// test. Only the offscreen platform's notes that it cannot do what a window system does
// with a window ("This plugin does not support propagateSizeHints()", "... raise()",
// "... grabbing the keyboard") are let through: they speak of the test platform, not of
// the terminal, and a real display never gives them.
inline void failOnQtWarnings()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!This plugin does not support )")));
}

} // namespace trovix::test
