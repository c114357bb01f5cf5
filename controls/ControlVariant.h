// The namespace of this build of the controls: the driver library's copy
// and the status library's copy are the same sources built twice.
#pragma once

#if defined(QZ_CONTROLS_DRIVER)
#define QZ_CONTROLS_NS DriverControls
#else
#define QZ_CONTROLS_NS StatusControls
#endif
