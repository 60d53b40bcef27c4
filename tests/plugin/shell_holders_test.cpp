// The holders of what the plug-in takes from the host's tables: given back once on every way
// out, also when a failure crosses them, and not at all once handed on.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "Holders.h"
#include "PIMain.h"
#include "fixtures/plugin_host.h"
#include "internal.h"
#include "pde/pde_api.h"

namespace {

class HoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.ImportTables());
        doc = gPDModelHFT->PDDocCreate();
        ASSERT_NE(doc, nullptr);
        const ASFixedRect box{0, 792 << 16, 612 << 16, 0};
        gPDModelHFT->PDPageRelease(gPDModelHFT->PDDocCreatePage(doc, -1, box));
    }
    void TearDown() override {
        if (doc != nullptr) gPDModelHFT->PDDocClose(doc);
    }

    fixtures::PluginHost host;
    PDDoc doc = nullptr;
};

TEST_F(HoldersTest, AFailureCrossingTheHoldersGivesBackEverythingTheyHold) {
    const int docRefs = doc->refs;
    PDEObject text = gPDFEditWriteHFT->PDETextCreate();
    gPDFEditWriteHFT->PDEAcquire(text);
    ASSERT_EQ(text->refs.load(), 2);
    PDPage page = nullptr;
    try {
        holders::PDEHolder heldText(text);
        holders::PageHolder heldPage(gPDModelHFT->PDDocAcquirePage(doc, 0));
        page = heldPage.Get();
        EXPECT_GT(doc->refs, docRefs);
        holders::PageContentHolder content(page, gExtensionID);
        ASSERT_NE(content.Get(), nullptr);
        throw std::runtime_error("failure while held");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(text->refs.load(), 1);
    EXPECT_EQ(doc->refs, docRefs);

    // The page's content is no longer lent: writing it back is refused.
    holders::PageHolder again(gPDModelHFT->PDDocAcquirePage(doc, 0));
    EXPECT_FALSE(gPagePDEContentHFT->PDPageSetPDEContent(again.Get(), gExtensionID));
    gPDFEditWriteHFT->PDERelease(text);
}

TEST_F(HoldersTest, AHandleHandedOnOrMovedIsGivenBackOnceByItsLastHolder) {
    PDEObject text = gPDFEditWriteHFT->PDETextCreate();
    gPDFEditWriteHFT->PDEAcquire(text);
    {
        holders::PDEHolder first(text);
        EXPECT_EQ(first.Take(), text);  // handed on: not released here
    }
    EXPECT_EQ(text->refs.load(), 2);
    {
        holders::PDEHolder first(text);
        holders::PDEHolder second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.Get(), text);
    }
    EXPECT_EQ(text->refs.load(), 1);

    // Reset gives back the old handle at once and holds the new one.
    PDEObject other = gPDFEditWriteHFT->PDETextCreate();
    gPDFEditWriteHFT->PDEAcquire(other);
    {
        holders::PDEHolder held(other);
        gPDFEditWriteHFT->PDEAcquire(text);
        held.Reset(text);
        EXPECT_EQ(other->refs.load(), 1);
        EXPECT_EQ(text->refs.load(), 2);
    }
    EXPECT_EQ(text->refs.load(), 1);
    gPDFEditWriteHFT->PDERelease(other);
    gPDFEditWriteHFT->PDERelease(text);
}

}  // namespace
