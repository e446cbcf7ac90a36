#pragma once

// The clip model in one include.
#include "ClipItem.h"
#include "ClipStatus.h"
#include "EncodeSettings.h"
#include "MediaType.h"
#include "TimeFormatting.h"
#include "VideoNormalization.h"
#include "WatermarkOverlay.h"
#include "WatermarkSettings.h"
