// The processor's SSE level (0..3), found once when the library is loaded.
#pragma once

extern int sseLevel;
