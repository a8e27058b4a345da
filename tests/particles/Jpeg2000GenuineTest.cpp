// Genuine pictures that cost well under what their size allows are read,
// however far they are compressed (a byte of JPEG 2000 may code thousands
// of samples), and those that cost about what their size allows are not:
// the reader's estimate alone decides.
#include "Jp2Genuine.h"
#include "ReaderDecode.h"

#include <gtest/gtest.h>

namespace {

TEST(EmberJpeg2000Genuine, TheEstimateAloneDecides)
{
    for (const jp2test::GenuinePicture& g : jp2test::GenuinePictures()) {
        SCOPED_TRACE(g.name);
        const std::string bytes = jp2test::EncodeGenuine(g);
        ASSERT_FALSE(bytes.empty());
        CBitmapIO::Jpeg2000Work work;
        EXPECT_EQ(readertest::Measure(bytes, work), g.read) << work.seconds << " s of " << bytes.size() << " bytes";
    }
}

} // namespace
