// Fields a layout names are found once a run and then read by their place among the
// dataset's fields: what is read must stay what the name says, whatever the order and
// spelling of the dataset's fields and however the bindings change between runs.
#include "FrxTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A dataset that also answers by place, and counts how it was asked.
class TPlacedDataset : public TFrxTestDataset {
public:
    using TFrxTestDataset::TFrxTestDataset;
    QVariant FieldValueAt(int index, const QString& name) const override
    {
        ++ByPlace;
        EXPECT_EQ(FieldNames().value(index), name);
        return TFrxTestDataset::FieldValue(FieldNames().value(index));
    }
    QVariant FieldValue(const QString& name) const override
    {
        ++ByName;
        return TFrxTestDataset::FieldValue(name);
    }
    mutable int ByPlace = 0;
    mutable int ByName = 0;
};

QByteArray ListLayout()
{
    return FrxLayout(
        FrxBand("TfrxMasterData", "MasterData1", 0, 20,
                FrxMemo("A", "[frDB.\"ADI\"]=[frDB.\"adet\"]", 0, 0, 300), "DataSetName=\"frDB\"") +
        FrxBand("TfrxFooter", "Footer1", 40, 20, FrxMemo("F", "Son [frDB.\"ADI\"]", 0, 0, 300)));
}

std::string Prepared(TFrxReport& fr)
{
    EXPECT_TRUE(fr.Prepare());
    QStringList all;
    for (const QStringList& page : FrxPageTexts(fr))
        all << page;
    return FrxJoin(all);
}

TEST(FrxFieldBindingTest, FieldsReadByPlaceAreTheFieldsTheLayoutNames)
{
    // The dataset lists its fields in another order and case than the layout writes
    // them; a name listed twice reads the first, as a look-up by name does.
    TPlacedDataset ds({"Adet", "NOTU", "adi", "ADI"}, {{2, "x", "Çay", "yanlış"}, {5, "y", "Kahve", "yanlış"}});
    TFrxReport fr;
    fr.LoadFromBytes(ListLayout());
    fr.SetDataset("frDB", &ds);
    EXPECT_EQ(Prepared(fr), "Çay=2|Kahve=5|Son Kahve");
    EXPECT_GT(ds.ByPlace, 0);

    // Bound to a dataset with other fields, the same report reads those on its next run.
    TPlacedDataset other({"ADI", "ADET"}, {{"Su", 7}});
    fr.SetDataset("frDB", &other);
    EXPECT_EQ(Prepared(fr), "Su=7|Son Su");

    // A name the dataset lacks is still an error that names it.
    TPlacedDataset missing({"ADI"}, {{"Su"}});
    fr.SetDataset("frDB", &missing);
    try {
        fr.Prepare();
        ADD_FAILURE() << "no error for a missing field";
    } catch (const EFrxError& e) {
        EXPECT_TRUE(e.Message().contains("\"adet\" alanı yok")) << e.Message().toStdString();
    }
}

TEST(FrxFieldBindingTest, AFieldIsLookedUpByNameOncePerRunNotPerRow)
{
    std::vector<QVariantList> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({QString("Ürün %1").arg(i), i});
    TPlacedDataset ds({"ADI", "ADET"}, rows);
    TFrxReport fr;
    fr.LoadFromBytes(ListLayout());
    fr.SetDataset("frDB", &ds);
    ASSERT_TRUE(fr.Prepare());
    EXPECT_EQ(ds.ByName, 0);
    EXPECT_GE(ds.ByPlace, 400);
}

} // namespace
