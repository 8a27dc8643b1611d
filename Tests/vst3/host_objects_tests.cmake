# tests of the host-side objects and live processing
