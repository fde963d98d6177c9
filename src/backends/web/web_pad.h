// The first pad the browser shows, read once a pump.
#pragma once

// Delivers its state, or lets go of what it held once it is gone.
void DeliverWebPad();
