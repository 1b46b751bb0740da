#include "case_name.h"
#include "tandrel/platform/shell_open.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace {

struct AddressCase {
    const char* name;
    const char* address; // UTF-8
    bool openable;
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }

// A shop token as the shop hands it out: 136 characters of letters, digits and the escapes
// %2B, %2F and %3D, which must not be turned back into '+', '/' and '='.
#define SHOP_TOKEN                                                                                 \
    "U8JZp%2BDE0iGXlD6gNCFbaE%2FPFjbD0kH8Oool8Dk%3DlZDOCj2ISaJiHkTj%2B0rLGlkoMXGjtEkDn%2FNfribxUd" \
    "l7dXTPyL%3DsxPFkThf4VucSmEH%2BgaKwVJ7faC9%3D"
static_assert(sizeof(SHOP_TOKEN) - 1 == 136);

const AddressCase kAddressCases[] = {
    { "DownloadPage", "https://quillmoor.example/XiaZai/?cls=12&qq=Pelvora1.0.20130320", true },
    { "ShopLinkWithEscapedToken", "https://shop.example/t?e=" SHOP_TOKEN, true },
    { "EmptyQueryValue", "https://shop.example/t?e=", true },
    { "PlainHttp", "http://quillmoor.example/", true },
    { "VersionWithSpace", "https://quillmoor.example/XiaZai/?cls=12&qq=Pelvora1.0 beta", false },
    { "VersionWithNonAscii", "https://quillmoor.example/XiaZai/?cls=12&qq=Pelvora1.0\xe7\x89\x88",
        false },
    { "VersionWithQuote", "https://quillmoor.example/XiaZai/?cls=12&qq=Pelvora1.0\"x", false },
    { "LowerCaseEscape", "https://shop.example/t?e=ab%2bcd", false },
    { "EscapedLetter", "https://shop.example/t?e=%41", false },
    { "UpperCaseScheme", "HTTPS://quillmoor.example/", false },
    { "FileScheme", "file:///etc/passwd", false },
    { "MailScheme", "mailto:someone@quillmoor.example", false },
    { "NoHost", "https:///XiaZai/", false },
    { "NoScheme", "quillmoor.example/XiaZai/", false },
    { "Empty", "", false },
};

class OpenableAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(OpenableAddress, OnlyUnchangedWebAddressesPass)
{
    const AddressCase& c = GetParam();
    EXPECT_EQ(tandrel::platform::isOpenableAddress(QString::fromUtf8(c.address)), c.openable)
        << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    , OpenableAddress, testing::ValuesIn(kAddressCases), tandrel::test::CaseName());

} // namespace
