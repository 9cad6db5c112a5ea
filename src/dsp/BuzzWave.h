#pragma once

// One cycle of the buzz tone, 96 signed 16-bit samples; read scaled by 5/32767.
extern const short buzzWave[96];
