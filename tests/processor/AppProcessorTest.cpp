#include "processor/AppProcessor.h"

#include <gtest/gtest.h>

using glim::AppProcessor;

TEST (AppProcessorDefaults, FreshProcessorReportsDefaults)
{
    AppProcessor p;
    EXPECT_EQ (p.parameters.getRawParameterValue ("meterStyle")->load(), 1.0f);
    EXPECT_EQ (p.parameters.getRawParameterValue ("orientation")->load(), 0.0f);
    EXPECT_EQ (p.parameters.getRawParameterValue ("monoSum")->load(), 0.0f);
    EXPECT_EQ (p.parameters.getRawParameterValue ("boostDb")->load(), 0.0f);
    EXPECT_EQ (p.parameters.getRawParameterValue ("sensitivity")->load(), 100.0f);
    EXPECT_EQ (p.parameters.getRawParameterValue ("mode")->load(), 0.0f);
}
