// Benchmarks of the renderers and the frame live beside this file.
