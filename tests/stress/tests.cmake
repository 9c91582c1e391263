# The three-thread stress test: the processor, the engine and the editor's reset path at once on
# simulated devices. GLIMMERBAR_STRESS_SECONDS runs it longer.
glimmerbar_add_test_folder(stress glimmerbar_processor glimmerbar_testing)
