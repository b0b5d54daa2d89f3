object Form1: TForm1
  Left = 201
  Top = 170
  Width = 783
  Height = 540
  Caption = 'Form1'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Edit1: TEdit
    Left = 112
    Top = 112
    Width = 121
    Height = 21
    TabOrder = 0
    Text = 'Edit1'
  end
  object Button1: TButton
    Left = 120
    Top = 64
    Width = 75
    Height = 25
    Caption = 'Button1'
    TabOrder = 1
    OnClick = Button1Click
  end
  object Edit2: TEdit
    Left = 112
    Top = 144
    Width = 121
    Height = 21
    TabOrder = 2
    Text = 'Edit2'
  end
  object Edit3: TEdit
    Left = 112
    Top = 176
    Width = 121
    Height = 21
    TabOrder = 3
    Text = 'Edit3'
  end
  object Memo1: TMemo
    Left = 288
    Top = 128
    Width = 201
    Height = 225
    Lines.Strings = (
      'Memo1')
    TabOrder = 4
  end
  object Timer1: TTimer
    Interval = 50
    OnTimer = Timer1Timer
    Left = 328
    Top = 40
  end
end
