package instrumentcheck;

/** Texts from outside (instruments, drivers, the command line) made safe for one line of output. */
final class Text {
    /** The longest text of one field that the check keeps; the rest is cut and marked. */
    static final int MAX_FIELD = 4096;

    private Text() {}

    /**
     * One line: a backslash doubled, a tab, a line end and every other control character as \xNN, so that what an
     * instrument sent can neither break a line nor a field. Cut at MAX_FIELD characters.
     */
    static String escape(String text) {
        if (text == null) return "";
        StringBuilder s = new StringBuilder(Math.min(text.length(), MAX_FIELD) + 8);
        for (int i = 0; i < text.length(); i++) {
            if (s.length() >= MAX_FIELD) {
                s.append("...");
                break;
            }
            char c = text.charAt(i);
            if (c == '\\') s.append("\\\\");
            else if (c < 0x20 || c == 0x7F) s.append(String.format("\\x%02x", (int) c));
            else s.append(c);
        }
        return s.toString();
    }

    /** The inverse of escape, for the fields that a child JVM sends its parent. */
    static String unescape(String field) {
        StringBuilder s = new StringBuilder(field.length());
        for (int i = 0; i < field.length(); i++) {
            char c = field.charAt(i);
            if (c == '\\' && i + 1 < field.length() && field.charAt(i + 1) == '\\') {
                s.append('\\');
                i++;
            } else if (c == '\\' && i + 3 < field.length() && field.charAt(i + 1) == 'x') {
                try {
                    s.append((char) Integer.parseInt(field.substring(i + 2, i + 4), 16));
                    i += 3;
                } catch (NumberFormatException e) {
                    s.append(c);
                }
            } else {
                s.append(c);
            }
        }
        return s.toString();
    }

    /** Milliseconds from nanoseconds, as a person reads them. */
    static String millis(long nanos) {
        double ms = nanos / 1e6;
        if (ms >= 100) return String.format(java.util.Locale.ROOT, "%.0f ms", ms);
        if (ms >= 10) return String.format(java.util.Locale.ROOT, "%.1f ms", ms);
        return String.format(java.util.Locale.ROOT, "%.2f ms", ms);
    }

    /** Volts as a person reads them: at most 4 significant digits. */
    static String volts(double v) {
        if (Double.isNaN(v) || Double.isInfinite(v)) return v + " V";
        if (v == 0) return "0 V";
        java.math.BigDecimal d = new java.math.BigDecimal(v).round(new java.math.MathContext(4)).stripTrailingZeros();
        return d.toPlainString() + " V";
    }
}
