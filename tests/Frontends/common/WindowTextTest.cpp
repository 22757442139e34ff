// The window's texts as rich text: lines break only where the reader's
// language allows, and a screen reader hears the text as it was.
#include "Frontends/common/WindowText.h"

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

using frontend::PlainHtml;
using frontend::ReadText;

TEST(WindowText, KeepsAKatakanaWordAndWhatNeverStartsALineTogether)
{
    const QString text = QStringLiteral("次のページをご覧ください。ちょっと");
    const QString html = PlainHtml(text);
    const QChar joiner(0x2060);
    // Inside the katakana word, and before the small kana.
    EXPECT_TRUE(html.contains(QStringLiteral("ペ") + joiner + QStringLiteral("ー") + joiner + QStringLiteral("ジ")));
    EXPECT_TRUE(html.contains(QStringLiteral("ち") + joiner + QStringLiteral("ょ")));
    // Between hiragana and kanji a line may still break.
    EXPECT_TRUE(html.contains(QStringLiteral("次の")));
    EXPECT_EQ(ReadText(html), text);
}

TEST(WindowText, LeavesLatinTextAsItIs)
{
    EXPECT_EQ(PlainHtml(QStringLiteral("Release notes & <info>\nnext")),
              QStringLiteral("Release notes &amp; &lt;info&gt;<br>next"));
}

} // namespace
} // namespace corvane::test
