#pragma once

// Common logarithms of floats, several at a time. Each is worked out in double precision (to
// about 1e-16 relative) and rounded to float once, so it is the correctly rounded log10 but for
// values closer than that to halfway between two floats. `lanes` (8, 4 or 2 doubles per vector)
// bounds the vector width; every width gives the same values to the bit.
int LogarithmLanes();  // the widest the processor has

// out[i] = log10(x[i]) for positive x[i] (+infinity gives +infinity). Other values (zero, negative,
// NaN) give a finite value of no meaning: callers pass over them. out may be x.
void Log10Floats(const float* x, float* out, int n, int lanes = LogarithmLanes());
