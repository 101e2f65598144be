/fact
+
+
