/*
 * Checks that the station fixture has its file service in place before a test body runs.
 */
#include "support/TestSupport.h"

TEST_F(StationTest, ServicesAreCreated) { EXPECT_TRUE(services->fileIo != nullptr); }
