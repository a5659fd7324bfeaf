// Buffered file input: reads across buffer refills, seeks, the end of the file.
#include "platform/mmio.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MmioFile, ReadsAndSeeksAcrossItsBuffer) {
    std::string bytes(40000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 256);
    const std::string path = qxtest::MakeTempDir("mmio") + "/data.bin";
    ASSERT_TRUE(qxtest::WriteFile(path, bytes));

    auto file = platform::MmioFile::OpenRead(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->SetBuffer(16384));
    std::vector<char> got(bytes.size() + 100);
    std::size_t at = 0;
    for (std::size_t piece : {5u, 16379u, 1u, 20000u, 7000u}) { // the pieces straddle the buffer's refills
        const std::int64_t n = file->Read(got.data() + at, piece);
        ASSERT_GT(n, 0);
        at += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(at, bytes.size()); // the last read stops at the end
    EXPECT_EQ(std::string(got.data(), at), bytes);
    EXPECT_EQ(file->Read(got.data(), 10), 0);

    EXPECT_EQ(file->Seek(-4, platform::MmioFile::Origin::End), 39996);
    EXPECT_EQ(file->Read(got.data(), 10), 4);
    EXPECT_EQ(std::string(got.data(), 4), bytes.substr(39996));
    EXPECT_EQ(file->Seek(16380, platform::MmioFile::Origin::Set), 16380);
    EXPECT_EQ(file->Seek(-16390, platform::MmioFile::Origin::Current), -1); // before the start
    EXPECT_EQ(file->Read(got.data(), 8), 8);
    EXPECT_EQ(std::string(got.data(), 8), bytes.substr(16380, 8));
    EXPECT_EQ(file->Seek(1000, platform::MmioFile::Origin::End), 41000); // past the end: reads give nothing
    EXPECT_EQ(file->Read(got.data(), 8), 0);

    file->Close();
    EXPECT_EQ(file->Read(got.data(), 8), -1);
    EXPECT_FALSE(platform::MmioFile::OpenRead(path + ".missing"));
}
