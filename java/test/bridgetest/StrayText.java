package bridgetest;

import java.util.List;

/**
 * A driver's or an instrument's text with bytes that are not modified UTF-8, and what the bridges make of it for the
 * JVM: a byte that begins no whole sequence shown as '?', a whole sequence kept. A lead byte is followed by
 * continuation bytes only; another lead byte ends it short. The long texts run past the 255 bytes that a driver's
 * 256-byte buffer holds before its terminator, whoever cuts them there (VISA's %t target and its status texts, the
 * digitizer driver's unterminated buffer), so that a sequence is cut by that bound.
 */
record StrayText(String what, byte[] bytes, String shown) {
    static final List<StrayText> ALL = List.of(
            new StrayText("a two-byte lead followed by a lead", bytes("x", 0xC3, 0xC3, 0xA9, "x"), "x?\u00E9x"),
            new StrayText("a three-byte lead whose third byte is a lead", bytes("x", 0xE2, 0x80, 0xE2, 0x82, 0xAC, "x"),
                    "x??\u20ACx"),
            new StrayText("a three-byte lead followed by a two-byte sequence", bytes("x", 0xE2, 0xC3, 0xA9, "x"),
                    "x?\u00E9x"),
            new StrayText("a two-byte lead followed by a four-byte form", bytes("x", 0xC3, 0xF0, 0x9F, 0x98, 0x80, "x"),
                    "x?????x"),
            new StrayText("a lead followed by a lead at the bound", bytes("x".repeat(253), 0xC3, 0xE2, 0x82, 0xAC,
                    "x".repeat(40)), "x".repeat(253) + "??"),
            new StrayText("a three-byte sequence cut by the bound after its second byte", bytes("x".repeat(253), 0xE2,
                    0x82, 0xAC, "x".repeat(40)), "x".repeat(253) + "??"),
            new StrayText("a two-byte sequence cut by the bound", bytes("x".repeat(254), 0xC3, 0xA9, "x".repeat(40)),
                    "x".repeat(254) + "?"));

    /** Texts as one byte per char, and ints as the byte of that value. */
    private static byte[] bytes(Object... parts) {
        StringBuilder text = new StringBuilder();
        for (Object part : parts) text.append(part instanceof Integer b ? String.valueOf((char) (int) b) : (String) part);
        return Visa.bytes(text.toString());
    }
}
