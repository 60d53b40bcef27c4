// The module's own translation unit; the plug-in's code comes from glyphalyzer_plugin_core.
