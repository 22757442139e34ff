/*
 * Checks the resources shipped in the main bundle: the information dictionary's web support flag,
 * the brand property list, the licence and release-note texts in English and Japanese, and the
 * logo SVG. Each test finds its file through Bundle::Main(), and stops at ASSERT when the path is
 * missing or the file will not open, before any content check runs.
 */
#include "app/PropertyList.h"
#include "platform/bundle/Bundle.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using corvane::platform::Bundle;

// Gives QFile and ReadPropertyList the path's narrow string form as a QString.
QString Text(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

TEST(ShippedResources, InformationDictionaryKeepsWebSupportOff)
{
    EXPECT_EQ(Bundle::Main().InfoString("Web Support"), "0");
}

TEST(ShippedResources, BrandIsTheMakersOwn)
{
    const auto path = Bundle::Main().PathForResource("Brand", "plist");
    ASSERT_TRUE(path);
    EXPECT_EQ(corvane::app::ReadPropertyList(Text(*path)).toMap().value("velmora"), QVariant(QStringLiteral("0")));
}

TEST(ShippedResources, AgreementAndReleaseNotesAreThereInEnglishAndJapanese)
{
    for (const char* language : {"en", "ja"}) {
        for (const char* name : {"License", "TavroSReleaseNotes"}) {
            SCOPED_TRACE(std::string(language) + "/" + name);
            const auto path = Bundle::Main().PathForResource(name, "txt", language);
            ASSERT_TRUE(path);
            QFile file(Text(*path));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const QString text = QString::fromUtf8(bytes);
            // Decoding and re-encoding returns the same bytes only for valid UTF-8, because
            // invalid sequences come back as replacement characters.
            EXPECT_EQ(text.toUtf8(), bytes) << "not UTF-8";
            EXPECT_GT(text.trimmed().size(), 200);
        }
    }
}

TEST(ShippedResources, LogoIsAWellFormedSvgDrawing)
{
    const auto path = Bundle::Main().PathForResource("corvaLogo", "svg");
    ASSERT_TRUE(path);
    QFile file(Text(*path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&file);
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QStringLiteral("svg"));
    // Reading to the end parses the whole document, so hasError also catches faults after the root
    // element.
    while (!svg.atEnd())
        svg.readNext();
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
}

} // namespace
