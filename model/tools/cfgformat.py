"""Format tables of the model configuration file: container, records and the
named flag bits of every flag word that the driver library tests.

Everything the generator writes comes from here; nothing is taken from the
loader's code."""

VERSION = 0x0710

HEADER_SIZE = 16
INFO_SIZE = 128
VARIANT_SIZE = 32
VARIANT_KEY_SIZE = 16
ITEM_DESCRIPTOR_SIZE = 16
LFP_HEADER_SIZE = 16


def _bits(*values):
    """Names 'bit_0x...' for tested bits whose purpose no reader states."""
    return {f"bit_{v:#x}": v for v in values}


# Named bits of each flag word. A source may use only these names.
FLAG_SETS = {
    # dmFields bits of the model's default record (info word 12).
    "dm_fields": {
        "orientation": 0x1, "paper_size": 0x2, "paper_length": 0x4, "paper_width": 0x8,
        "scale": 0x10, "copies": 0x100, "default_source": 0x200, "print_quality": 0x400,
        "color": 0x800, "duplex": 0x1000, "y_resolution": 0x2000, "tt_option": 0x4000,
        "collate": 0x8000, "form_name": 0x10000, "icm_method": 0x800000, "icm_intent": 0x1000000,
        "media_type": 0x2000000, "dither_type": 0x4000000,
    },
    "model_features": {
        **_bits(0x40),
        "render_option48": 0x1, "model_margins": 0x4, "sources_by_registry": 0x2, "cbt_enable": 0x20,
        "no_second_key_check": 0x8, "alternate_fit": 0x10, "ink_replacement": 0x100,
        "silent_item": 0x1000000, "no_correction_list": 0x8000000,
        "no_watermarks": 0x80, "duplex_kind1": 0x400, "second_output_module": 0x800,
        "render_item130": 0x1000, "two_groups": 0x2000, "name_block": 0x4000,
        "margin_choice": 0x8000, "item368_bit1": 0x10000, "item368_bit2": 0x20000,
        "length_expansion": 0x40000, "option456_bit16": 0x200000, "print_option2_on": 0x800000,
        "silent_default": 0x2000000,
        "utility_job_check": 0x10000000,
    },
    "model_capabilities": {
        **_bits(0x4, 0x200),
        "over_temperature_status": 0x1000, "cri_info": 0x20000, "paper_remain": 0x80000,
        "no_adjust_report": 0x80, "two_sided_message": 0x40000, "settings_list": 0x100000,
        "layout_option": 0x400000, "value11_list": 0x8000000,
        "stacker_status": 0x2, "platen_a": 0x8, "platen_b": 0x10, "tool_kind5_a": 0x20,
        "tool_kind5_b": 0x40, "paper_check_c": 0x100, "color_kinds": 0x400,
        "mono_as_kind2": 0x800, "paper_check_b": 0x2000, "single_adjust_value": 0x4000,
        "color_adjust_presets": 0x8000, "hpi_info": 0x10000, "brs_info": 0x200000,
        "job_flag4000": 0x800000, "paper_check_media": 0x1000000,
        "color_print_mode_flag": 0x2000000, "ppck_value": 0x4000000,
    },
    "model_hardware": {
        "third_mode_silent": 0x40,
        "bidi_comm": 0x1, "bin_info": 0x4, "option456_bit512": 0x2, "keep_all_source_bits": 0x8,
        "cutter_info": 0x10, "cutter_default": 0x20, "source_checks": 0x80,
        "roll_paper": 0x100, "borderless_extension": 0x200,
    },
    "model_layout_options": {
        **_bits(0x2, 0x800),
        "borderless": 0x1, "duplex_kind2": 0x4, "duplex_kind3": 0x8, "duplex_info_default": 0x20,
        "port_value_reset": 0x200, "silent_default_ex": 0x400, "print_mode_render_flag": 0x1000,
    },
    # Word 36 also holds the variant byte count (low byte, or the top byte
    # with wide_variant_count); those are written from [info].variant_bytes.
    "model_variant_word": {
        "clock": 0x2000,
        "render_option100": 0x100, "per_ink_meters": 0x200, "head_check": 0x1000, "render_option400": 0x400, "variant_info_two": 0x4000,
        "second_set_value": 0x400000,
    },
    "model_render_info_kinds": {"iwf_info": 0x1, "ht_info": 0x2, "double_head_positions": 0x400000},
    "model_item_option_bytes": {
        "media_adjust_a": 0x1, "media_adjust_c": 0x2, "option_byte410": 0x4, "media_option_for_source": 0x8,
        "media_adjust_e": 0x10, "media_adjust_f": 0x20, "media_adjust_b": 0x40,
        "media_option_for_render": 0x80, "media_adjust_h": 0x100, "record_kept_option": 0x200,
    },
    "paper_locale": {"metric_default": 0x1, "inch_default": 0x2},
    "paper": {
        **_bits(0x1000, 0x4000),
        "no_keep_settings": 0x80,
        "model_note": 0x100, "no_duplex_kind2": 0x10, "duplex_media_reset": 0x20, "option416_reset": 0x40,
        "paper_job_flag": 0x200, "caller_print_options": 0x400, "option456_bit800": 0x8000,
        "no_duplex_kind1": 0x10000, "no_duplex_kind3": 0x20000, "restricted": 0x80000,
    },
    "source_a": {
        **_bits(0x1, 0x2, 0x4, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x10000000),
        "no_watermark": 0x10000, "no_rotate": 0x800000,
        "borderless_layout_free": 0x1000, "fixed_output_paper": 0x2000, "special_feed": 0x4000,
        "hidden": 0x8000, "print_option2_off": 0x20000, "borderless_alt": 0x40000, "special_feed_b": 0x80000,
        "duplex": 0x100000, "borderless": 0x400000, "no_option472": 0x2000000,
        "no_duplex_kind2": 0x4000000, "no_duplex_kind1": 0x8000000,
    },
    "source_b": {
        **_bits(0x8, 0x200, 0x400, 0x4000),
        "group_1": 0x1, "group_2": 0x2, "group_4": 0x4, "group_10": 0x10, "group_40": 0x40,
        "group_80": 0x80, "print_option2_off": 0x100, "borderless_layout": 0x800, "no_duplex_kind3": 0x1000,
        "group_2000": 0x2000,
    },
    "media": {
        **_bits(0x10000000),
        "no_keep_settings": 0x8000, "no_first_two_sided_mode": 0x2000000,
        "clear_option472": 0x4, "color_only": 0x80, "no_duplex_kind2": 0x200,
        "no_duplex_kind1": 0x400, "color_on_borderless": 0x10000, "borderless_option": 0x400000,
        "default_for_source": 0x20000000, "paper_job_media": 0x8000000, "job_flag400": 0x200000,
        "media_notice": 0x4000000, "paper_notice": 0x1000000,
    },
    "media2": {
        "no_duplex_sub1": 0x1, "no_duplex_sub2": 0x2, "default_kind1": 0x4, "default_kind2": 0x8,
        "auto_bin_default": 0x10, "restricted": 0x20, **_bits(0x40),
    },
    "printmode": {
        **_bits(0x800, 0x4000, 0x10000, 0x400000),
        "bidirectional_only": 0x100, "model_notice": 0x8000000, "mode_note": 0x20000,
        "ink4_on": 0x1, "ink4_off": 0x2, "ink2_on": 0x10, "ink2_off": 0x20, "ink1_on": 0x40,
        "ink1_off": 0x80, "no_option512": 0x200, "second_key_reset": 0x400, "borderless": 0x80000,
        "print_mode_flag": 0x2000000, "silent": 0x4000000, "utility_job": 0x10000000,
    },
    "printmode2": {
        **_bits(0x1, 0x200, 0x400, 0x4000),
        "color_kind2": 0x20, "hidden": 0x80, "color_flagged": 0x100,
    },
    "color_kinds": {"mono": 0x1, "color": 0x2, "third": 0x8},
    "block_kinds": {
        "kind0": 0x1, "kind1": 0x2, "kind2": 0x4, "kind3": 0x8,
        "default_kind0": 0x10, "default_kind1": 0x20, "default_kind2": 0x40, "default_kind3": 0x80,
    },
    "word342_allowed": {"value3": 0x1, "value1": 0x2, "value2": 0x4, "value0": 0x8},
    "color_rules": {
        **_bits(0x1, 0x40, 0x100),
        "method_reset2": 0x2, "print_mode_option_is0": 0x4, "print_mode_option_is3": 0x8,
        "print_mode_option_is1": 0x10, "print_mode_option_is2": 0x20, "mode6_keep": 0x200, "mode7_keep": 0x400,
    },
    "block20": {**_bits(0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x100, 0x200, 0x400), "rank_bonus": 0x40},
    "item100": {**_bits(0x1, 0x2, 0x8), "ink_option4": 0x4},
    "item108": {
        **_bits(0x1, 0x2, 0x4, 0x8, 0x10),
        "icm_allowed": 0x20, "default_item": 0x80, "preferred": 0x100,
        "borderless_media": 0x20000, "hidden": 0x10000,
    },
    "item112": {"bit_0x1": 0x1},
}

# Fields of a flag word: codes of several bits that the driver library
# reads whole, over bits that the sets above leave unnamed.
FLAG_FIELDS = {
    # The paper page's rules of its collation box, reverse-order box and
    # fit radios.
    "source_a": {"collate_rule": 0xF, "reverse_rule": 0xF0, "fit_rule": 0xF00},
}

# Field types: width in bytes, struct code, value kind.
#   int       plain integer (raw, may be written in hex)
#   flags:SET list of names from FLAG_SETS[SET]
#   sources   list of source keys ("rear", "rear.upper", "rear.both")
#   len360    length in 1/360 inch; also "210mm", "8.5in"
#   mm10      length in 0.1 mm; also "210mm", "8.5in"
#   margin    key of a margin set (index into the margin table)
#   pair16    [x, y] packed as x in the low and y in the high 16 bits
#   bytes     list of byte values of the field's width
TYPES = {"i8": (1, "b"), "u8": (1, "B"), "i16": (2, "h"), "u16": (2, "H"),
         "i32": (4, "i"), "u32": (4, "I"), "u64": (8, "Q")}


def F(name, offset, ctype, kind="int", **extra):
    return dict(name=name, offset=offset, ctype=ctype, kind=kind, **extra)


def _block_fields(prefix, base, with_render_pair):
    fields = [
        F(f"{prefix}.ink_option4", base + 0, "i16"),
        F(f"{prefix}.ink_option1", base + 2, "i16"),
        F(f"{prefix}.ink_option2", base + 4, "i16"),
        F(f"{prefix}.ink_option8", base + 6, "i16"),
        F(f"{prefix}.area8", base + 8, "i16"),
        F(f"{prefix}.word342_allowed", base + 10, "u16", "flags:word342_allowed"),
        F(f"{prefix}.value12", base + 12, "u16"),
        F(f"{prefix}.color_rules", base + 14, "u16", "flags:color_rules"),
        F(f"{prefix}.default_adjust_method", base + 16, "u16"),
        F(f"{prefix}.area18", base + 18, "i16"),
        F(f"{prefix}.flags20", base + 20, "i16", "flags:block20"),
        F(f"{prefix}.correction_method0", base + 22, "i16"),
        F(f"{prefix}.correction_method2", base + 24, "i16"),
        F(f"{prefix}.correction_method1", base + 26, "i16"),
        F(f"{prefix}.correction_method3", base + 28, "i16"),
        F(f"{prefix}.correction_method6", base + 30, "i16"),
        F(f"{prefix}.correction_method7", base + 32, "i16"),
        F(f"{prefix}.field34", base + 34, "i16"),
        F(f"{prefix}.field36", base + 36, "i16"),
        F(f"{prefix}.area38", base + 38, "u16"),
        F(f"{prefix}.kinds", base + 40, "u16", "flags:block_kinds"),
        F(f"{prefix}.area42", base + 42, "i16"),
        F(f"{prefix}.render44", base + 44, "u32"),
        F(f"{prefix}.render48", base + 48, "u32"),
    ]
    if with_render_pair:
        fields += [F(f"{prefix}.render56", base + 56, "u32"), F(f"{prefix}.render60", base + 60, "u32")]
    return fields


# Record layouts. "table" is the source's array name; "size" the record size.
TABLES = {
    "paper": dict(dat=1, size=56, fields=[
        F("id", 0, "i16", required=True),
        F("app_value", 2, "i16"),
        F("locale", 4, "u16", "flags:paper_locale"),
        F("kind", 6, "u16"),
        F("width", 8, "i32", "len360", required=True),
        F("length", 12, "i32", "len360", required=True),
        F("sources", 16, "u32", "sources"),
        F("flags", 20, "u32", "flags:paper"),
        F("margin_choice", 24, "u32", "choice"),
        F("margin", 28, "i16", "margin"),
        F("alt_margin", 30, "i16", "margin"),
        F("choice0_margin", 32, "i16", "margin"),
        F("choice1_margin", 34, "i16", "margin"),
        F("choice2_margin", 36, "i16", "margin"),
        F("choice3_margin", 38, "i16", "margin"),
        F("choice4_margin", 40, "i16", "margin"),
        F("render_value", 42, "i16"),
        F("model_margin", 44, "i16"),
        F("option", 46, "u8", range=(0, 3)),
        F("column", 48, "i16"),
    ]),
    "margin": dict(dat=2, size=16, fields=[
        F("left", 0, "i32", "len360", required=True),
        F("top", 4, "i32", "len360", required=True),
        F("right", 8, "i32", "len360", required=True),
        F("bottom", 12, "i32", "len360", required=True),
    ]),
    "source": dict(dat=3, size=64, fields=[
        F("id", 0, "i16", required=True),
        F("name_number", 2, "i16"),
        F("app_value4", 4, "u16"),
        F("app_value6", 6, "u16"),
        F("flags_a", 8, "u32", "flags:source_a"),
        F("flags_b", 12, "u32", "flags:source_b"),
        F("max_width", 32, "i32", "mm10"),
        F("max_length", 36, "i32", "mm10"),
        F("min_width", 40, "i32", "mm10"),
        F("min_length", 44, "i32", "mm10"),
        F("printable_width", 48, "i32", "len360"),
        F("app_value56", 56, "u64"),
    ]),
    "dat4": dict(dat=4, size=16, fields=[
        F("value0", 0, "i16"), F("value2", 2, "i16"), F("flags4", 4, "u32"),
    ]),
    "keyword": dict(dat=5, size=8, fields=[F("kind", 0, "i16", required=True)]),
    "media": dict(dat=6, size=48, fields=[
        F("id", 0, "u32", required=True),
        F("sources", 4, "u32", "sources"),
        F("flags", 8, "u32", "flags:media"),
        F("flags2", 12, "u32", "flags:media2"),
        F("name_number", 16, "i16"),
        F("source_state", 18, "u8"),
        F("special_source_state", 19, "u8"),
        F("sheet20", 20, "u8"),
        F("sheet21", 21, "u8"),
        F("sheet22", 22, "u8"),
        F("field24", 24, "i16"), F("field26", 26, "i16"), F("field30", 30, "i16"),
        F("field32", 32, "i16"), F("field34", 34, "i16"), F("field36", 36, "i16"),
    ]),
    "dat7": dict(dat=7, size=8, fields=[
        F("value0", 0, "i16"), F("default_value", 2, "i16"), F("sheet_value", 4, "i16"),
    ]),
    "printmode": dict(dat=8, size=240, fields=[
        F("id", 0, "i16", required=True),
        F("field2", 2, "i16"),
        F("keyword", 4, "i16", "keyword"),
        F("keyword2", 6, "i16"),
        F("media_id", 12, "u32", "media_id", required=True),
        F("sources", 16, "u32", "sources"),
        F("flags", 20, "u32", "flags:printmode"),
        F("flags2", 24, "u32", "flags:printmode2"),
        F("alt_id", 30, "i16"),
        F("resolution", 32, "u32", "pair16"),
        F("render36", 36, "u32"),
        F("color_kinds", 40, "u16", "flags:color_kinds"),
        F("color_id", 42, "i16"),
        F("mono_id", 44, "i16"),
        F("kind2_id", 46, "i16"),
        F("render48", 48, "u32"),
        F("render52", 52, "u32"),
        *_block_fields("color", 56, True),
        *_block_fields("mono", 120, True),
        *_block_fields("kind2", 184, False),
    ]),
    # Item records double as the settings block of the DEVMODE (bytes 328 on).
    "item": dict(size=128, fields=[
        F("id", 0, "i16", required=True),
        F("level", 2, "i16"),
        F("app_value4", 4, "i16"),
        F("print_mode_id", 6, "i16"),
        F("media_id", 8, "u32", "media_id"),
        F("color_mode", 12, "i16", range=(0, 2)),
        F("option342", 14, "u16"),
        F("color_adjust_method", 16, "u16"),
        F("correction_method", 18, "u16"),
        F("word348", 20, "u16"),
        F("gamma", 22, "u16"),
        F("option352", 24, "u32"),
        F("option356", 28, "u32"),
        F("option364", 36, "u32"),
        F("flags40", 40, "u16"),
        F("flags42", 42, "u16"),
        F("adjust", 44, "i16", "list", count=13),
        F("option_bytes", 80, "u8", "list", count=11),
        F("sources", 96, "u32", "sources"),
        F("ink_flags", 100, "u32", "flags:item100"),
        F("flags104", 104, "u32"),
        F("flags", 108, "u32", "flags:item108"),
        F("flags112", 112, "u32", "flags:item112"),
        F("settings_mode", 124, "i16"),
    ]),
    "roll": dict(size=16, fields=[
        F("value0", 0, "u16"), F("value2", 2, "u16"),
        F("printable_width", 4, "i32", "len360", required=True),
    ]),
}

# DAT tables in file order.
DAT_ORDER = ["paper", "margin", "source", "dat4", "keyword", "media", "dat7", "printmode"]

# Info block fields written from [info] (offsets in the 128-byte block).
INFO_FIELDS = [
    F("default_fields", 12, "u32", "flags:dm_fields"),
    F("flags20", 20, "u32", "flags:model_features"),
    F("flags24", 24, "u32", "flags:model_capabilities"),
    F("flags28", 28, "u32", "flags:model_hardware"),
    F("flags32", 32, "u32", "flags:model_layout_options"),
    F("flags40", 40, "u32", "flags:model_render_info_kinds"),
    F("value62", 62, "u16"),
    F("value64", 64, "i16"),
    F("value66", 66, "i16"),
    F("flags72", 72, "u32", "flags:model_item_option_bytes"),
    F("value76", 76, "u8"),
    F("iwf_count", 77, "u8"),
    F("ht_count", 78, "u8"),
    F("record_versions", 80, "u8", "list", count=16),
    F("key96", 96, "u8", "list", count=16),
    F("own_variant", 112, "u16"),
    F("default_variant", 114, "u16"),
    F("variant_mask", 116, "u32"),
    F("app_byte120", 120, "u8"),
    F("app_byte121", 121, "u8"),
    F("flags122", 122, "u16"),
]
