/*
 * Exports a small layout through FRExport() and reads the result back from the EXPORT folder. The
 * fixture writes the layout to the FR3 folder; the tests set titles in the global program values,
 * which FRExport() puts into the report. After a call the global FFastReport3 must be null again,
 * on success as well as on an error.
 */
#include "FRExport.h"
#include "FastReport3.h"
#include "ProgramValues.h"
#include "ReportsTestSupport.h"

#include <gtest/gtest.h>

namespace {

class FRExportTest : public ::testing::Test, protected TReportsEnv {
protected:
    void SetUp() override
    {
        // Unvan2 is empty in the design, so its text in the output can only come from
        // ReportTitle2.
        writeFile("FR3/Teklif.fr3",
                  FrxLayout(FrxBand("TfrxReportTitle", "ReportTitle1", 0, 60,
                                    FrxMemo("Baslik", "TASARIM BASLIGI") + FrxMemo("Unvan2", "", 0, 20) +
                                        FrxMemo("Govde", "Teklif metni", 0, 40))));
    }
    // The values are global, and a title left behind would reach the next test.
    void TearDown() override { Program() = TProgramValues(); }
};

TEST_F(FRExportTest, OnlyTheExactKindHtmlWritesHtmlAnyOtherAPdfAndTheHostIsFreed)
{
    Program().ReportTitle2 = QStringLiteral("Şube Ünvanı");
    // The kind is compared with its case: "html" gives a PDF, and so does an empty kind.
    const struct {
        const char* kind;
        const char* file;
        bool html;
    } cases[] = {{"HTML", "t.html", true}, {"html", "t1.pdf", false}, {"PDF", "t2.pdf", false}, {"", "t3.pdf", false}};
    for (const auto& c : cases) {
        const QString written = FRExport("Teklif.fr3", c.file, c.kind, nullptr, nullptr, nullptr);
        EXPECT_EQ(written, app("EXPORT/") + c.file) << c.kind;
        EXPECT_TRUE(FFastReport3.isNull()) << c.kind;
        const QByteArray bytes = readFile(QStringLiteral("EXPORT/") + c.file);
        if (c.html) {
            EXPECT_TRUE(bytes.contains("Teklif metni")) << bytes.left(200).constData();
            EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("Şube Ünvanı")));
        } else {
            // Asserted, since text can be extracted only from a real PDF.
            ASSERT_TRUE(bytes.startsWith("%PDF")) << c.kind;
            const QString text = FrxPdfText(written);
            EXPECT_TRUE(text.contains("Teklif metni")) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Şube Ünvanı"))) << text.toStdString();
        }
    }
}

TEST_F(FRExportTest, AnEmptyReportTitleLeavesTheDesignedOneAGivenOneReplacesIt)
{
    FRExport("Teklif.fr3", "a.html", "HTML", nullptr, nullptr, nullptr);
    EXPECT_TRUE(readFile("EXPORT/a.html").contains("TASARIM BASLIGI"));
    Program().ReportTitle = "YENI BASLIK";
    FRExport("Teklif.fr3", "b.html", "HTML", nullptr, nullptr, nullptr);
    const QByteArray b = readFile("EXPORT/b.html");
    EXPECT_TRUE(b.contains("YENI BASLIK"));
    EXPECT_FALSE(b.contains("TASARIM BASLIGI"));
}

TEST_F(FRExportTest, AMissingLayoutThrowsAndLeavesNoHost)
{
    EXPECT_THROW(FRExport("Yok.fr3", "x.pdf", "PDF", nullptr, nullptr, nullptr), EFrxError);
    EXPECT_TRUE(FFastReport3.isNull());
    EXPECT_TRUE(readFile("EXPORT/x.pdf").isEmpty());
}

} // namespace
