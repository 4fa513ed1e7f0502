// A database another program holds past the wait, as the windows that load from it meet it: the
// load waits once for it and says so once, however many of its reads would have waited.
#include "common/HeldFile.h"
#include "common/ProjectFixture.h"
#include "input/frmVVORGABEN.h"
#include "input/mdiEINGABE.h"
#include "pages/multiple/frmMVORGABEN.h"
#include "pages/record/frmKONTEXT1.h"

#include <functional>
#include <memory>

using namespace vnt;
using namespace vnt::test;

namespace {

using HeldFiles = ProjectTest<SimpleRunContext>;

}   // namespace

TEST_F(HeldFiles, AWindowLoadedBesideAHeldWorkingCopyWaitsOnceAndSaysSoOnce)
{
    cnn->Execute("INSERT INTO E1 (ID, KEN, AKT) VALUES (7, 'B1', 1); INSERT INTO E6 VALUES (7, 'K1', 0, 0);");
    const std::pair<const char *, std::function<void()>> loads[] = {
        {"input window", [&] { mdiEINGABE w(ctx); }},
        {"preset editor", [&] { frmVVORGABEN w(ctx); }},
        {"combination editor", [&] { frmMVORGABEN w(ctx); }},
        {"options of page 1", [&] { frmKONTEXT1 w(ctx); }},
    };
    for (const auto &[window, load] : loads) {
        SCOPED_TRACE(window);
        Boxes told;
        told.answer(ui::vbOK);
        HeldFile held(cnn->path());
        load();
        EXPECT_EQ(held.waits(), 1);
        ASSERT_EQ(told.records().size(), 1u);
        EXPECT_TRUE(told.records()[0].text.startsWith(held.text())) << told.records()[0].text.toStdString();
    }
}
